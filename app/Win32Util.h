// The small Win32 helpers that the whole program shares.
#pragma once
#include "app/AppTexts.h"
#include "app/DpiScale.h"
#include "platform/FileData.h"
#include "app/PathDialogs.h"
#include "app/PathSplit.h"
#include "app/SingleInstance.h"
#include "platform/Texts.h"
