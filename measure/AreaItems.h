// The area items: polygon (kind 5), rectangle (kind 7) and parallelogram (kind 8).
#pragma once
#include "measure/MeasureBase.h"

class CAreaLine : public CMeasureItem<CAreaLine> {};
class CAreaRect : public CMeasureItem<CAreaRect> {};
class CAreaRhombus : public CMeasureItem<CAreaRhombus> {};
