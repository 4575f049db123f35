// Every item class and the kinds table.
#pragma once
#include "measure/AngleItems.h"
#include "measure/AreaItems.h"
#include "measure/CountPoints.h"
#include "measure/DrawItems.h"
#include "measure/LengthItems.h"
#include "measure/MeasureKinds.h"
