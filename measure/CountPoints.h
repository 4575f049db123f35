// The counted-points item (kind 14): one point per counted particle, one row in the counter list.
#pragma once
#include "measure/MeasureBase.h"

class CCountPoints : public CMeasureItem<CCountPoints> {
public:
    int AddToList() override;
};
