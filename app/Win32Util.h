// The small Win32 helpers that the whole program shares.
#pragma once
#include "app/DpiScale.h"
#include "app/FileData.h"
#include "app/PathDialogs.h"
#include "app/PathSplit.h"
#include "app/SingleInstance.h"
#include "app/Texts.h"
