// The length items: two-point distance (kind 0), circle (kinds 1 and 6), perpendicular distances
// to a base line (kind 2), polyline (kind 3) and two circles (kind 4).
#pragma once
#include "measure/MeasureBase.h"

class CLengthLine : public CMeasureItem<CLengthLine> {
public:
    // `showXY`: the item has the X and Y component rows (the start-up copy of the X/Y option).
    explicit CLengthLine(int showXY) : m_bShowXY(showXY ? 1 : 0) {}
    int AddToList() override;
    int UpdateList() override;
    int Renumber(int first) override;
    // The value text of component 0 (distance), 1 ("X:") or 2 ("Y:"), numbered and with the unit
    // prefix as FormatValue. Without X and Y rows the components 1 and 2 leave the text unchanged.
    void FormatComponentValue(wchar_t* text, size_t size, double value, int number, int withUnit,
                              const wchar_t* suffix, int component);

    int m_bShowXY = 0;
};

class CLengthCircle : public CMeasureItem<CLengthCircle> {
public:
    int AddToList() override;
    int UpdateList() override;
    int Renumber(int first) override;
};

// Rows, row numbers and selection flags of point k (k >= 2) live at index k.
class CLengthVertical : public CMeasureItem<CLengthVertical> {
public:
    int AddToList() override;
    int UpdateList() override;
    // Removes the selected measured points with their rows; 0 when only the base line is left.
    int RemoveFromList() override;
    int Renumber(int first) override;
};

class CLengthCONTLine : public CMeasureItem<CLengthCONTLine> {
public:
    int AddToList() override;
    int UpdateList() override;
    // Removes the selected vertices with their rows (all of them with the total row, or when fewer
    // than three would remain); 0 when two points or fewer are left.
    int RemoveFromList() override;
    int Renumber(int first) override;
};

class CLengthTwoCircle : public CMeasureItem<CLengthTwoCircle> {
public:
    int AddToList() override;
    int UpdateList() override;
    int Renumber(int first) override;
};
