// The counted-points item (kind 14): one point per counted particle, one row in the counter list.
#pragma once
#include "measure/MeasureBase.h"

class CCountPoints : public CMeasureItem<CCountPoints> {
public:
    int AddToList() override;
    // Column 1 only: the number of points.
    int UpdateList() override;
    // Deletes the item's row.
    int RemoveFromList() override;
};
