/*
 * Puts the counted-points item into the counter list as one inserted row.
 */
#include "measure/CountPoints.h"

int CCountPoints::AddToList() {
    Reach(m_rowNumbers, m_nPoints);
    return InsertRows(1, 0);
}
