// CMeasureChain: the chain of every measurement item of both cameras.
#pragma once
#include "measure/MeasureBase.h"
#include "measure/TChain.h"

class CMeasureChain : public CTChain<CMeasureBase> {
public:
    // Appends the item after the last one with a new id; the chain owns it from then on. A null
    // item is ignored (0).
    int Add(CMeasureBase* item) override;

private:
    // Ids come from a counter, so they are distinct and never 0 (0 marks an item being drawn).
    int NextId();
    int m_nLastId = 0;
};
