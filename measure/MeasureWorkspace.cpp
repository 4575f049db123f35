#include "measure/MeasureWorkspace.h"

CMeasureWorkspace::~CMeasureWorkspace() {
    // An item being drawn is not in the chain yet; an edited one (mode 2) is, and the chain frees it.
    if (m_nMode == 1 && m_pNew) m_pNew->DeleteItem();
    m_pNew = nullptr;
}
