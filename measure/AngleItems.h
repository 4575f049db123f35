// The angle items: three-point angle (kind 9) and the angle of two lines (kind 10).
#pragma once
#include "measure/MeasureBase.h"

class CAngleTrigone : public CMeasureItem<CAngleTrigone> {
public:
    int UpdateList() override;
};
class CAngleTwoLine : public CMeasureItem<CAngleTwoLine> {
public:
    int UpdateList() override;
};
