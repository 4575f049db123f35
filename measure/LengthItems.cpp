/*
 * Adds and renumbers the result-list rows of the length items. Each class inserts MeasureRowCount
 * rows at the end of its list and stores their numbers from a start index. The perpendicular item
 * starts at index 2, because its points 0 and 1 form the base line.
 */
#include "measure/LengthItems.h"

#include "measure/MeasureKinds.h"

int CLengthLine::AddToList() { return InsertRows(MeasureRowCount(*this), 0); }
int CLengthLine::Renumber(int first) { return StoreRowNumbers(first, MeasureRowCount(*this), 0); }

int CLengthCircle::AddToList() { return InsertRows(MeasureRowCount(*this), 0); }
int CLengthCircle::Renumber(int first) { return StoreRowNumbers(first, MeasureRowCount(*this), 0); }

int CLengthVertical::AddToList() {
    Reach(m_rowNumbers, m_nPoints);
    if (m_nPoints < 3) return 1;  // only the base line: no row
    return InsertRows(MeasureRowCount(*this), 2);
}
int CLengthVertical::Renumber(int first) { return StoreRowNumbers(first, MeasureRowCount(*this), 2); }

int CLengthCONTLine::AddToList() {
    Reach(m_rowNumbers, m_nPoints);
    // This early return reports 1 without inserting a row. NoteRows is not reached, so m_bHasRows
    // keeps its earlier value.
    if (m_nPoints < 1) return 1;
    return InsertRows(MeasureRowCount(*this), 0);
}
int CLengthCONTLine::Renumber(int first) { return StoreRowNumbers(first, MeasureRowCount(*this), 0); }

int CLengthTwoCircle::AddToList() { return InsertRows(MeasureRowCount(*this), 0); }
int CLengthTwoCircle::Renumber(int first) { return StoreRowNumbers(first, MeasureRowCount(*this), 0); }
