// The length items: two-point distance (kind 0), circle (kinds 1 and 6), perpendicular distances
// to a base line (kind 2), polyline (kind 3) and two circles (kind 4).
#pragma once
#include "measure/MeasureBase.h"

class CLengthLine : public CMeasureItem<CLengthLine> {
public:
    // `showXY`: the item has the X and Y component rows (the start-up copy of the X/Y option).
    explicit CLengthLine(int showXY) : m_bShowXY(showXY ? 1 : 0) {}
    int AddToList() override;
    int Renumber(int first) override;

    int m_bShowXY = 0;
};

class CLengthCircle : public CMeasureItem<CLengthCircle> {
public:
    int AddToList() override;
    int Renumber(int first) override;
};

// Rows, row numbers and selection flags of point k (k >= 2) live at index k.
class CLengthVertical : public CMeasureItem<CLengthVertical> {
public:
    int AddToList() override;
    int Renumber(int first) override;
};

class CLengthCONTLine : public CMeasureItem<CLengthCONTLine> {
public:
    int AddToList() override;
    int Renumber(int first) override;
};

class CLengthTwoCircle : public CMeasureItem<CLengthTwoCircle> {
public:
    int AddToList() override;
    int Renumber(int first) override;
};
