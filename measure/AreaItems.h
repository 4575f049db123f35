// The area items: polygon (kind 5), rectangle (kind 7) and parallelogram (kind 8).
#pragma once
#include "measure/MeasureBase.h"

class CAreaLine : public CMeasureItem<CAreaLine> {
public:
    int UpdateList() override;
};
class CAreaRect : public CMeasureItem<CAreaRect> {
public:
    int UpdateList() override;
};
class CAreaRhombus : public CMeasureItem<CAreaRhombus> {
public:
    int UpdateList() override;
};
