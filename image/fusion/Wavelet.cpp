/*
 * Builds filter tables from the analysis taps, deriving the synthesis filters, and for the
 * dual-tree set the second tree, by copying or reversing them. GetFilter then answers by indexing
 * those tables with the flag bits.
 */
#include "image/fusion/Wavelet.h"

#include <algorithm>

namespace FUSION {

namespace {

void Reversed(const float* taps, float* out) { std::reverse_copy(taps, taps + CWavelet::kLength, out); }

}  // namespace

const float* CWavelet::Pick(const float (*filters)[2][kLength], int flags) {
    // Only kAnalysis and kHighpass are read: kAnalysis | kHighpass gives filters[1][1], while a
    // bare kLowpass gives the synthesis lowpass filters[0][0].
    return filters[(flags & kAnalysis) ? 1 : 0][(flags & kHighpass) ? 1 : 0];
}

const float CWaveletFarras::kAnalysisLow[kLength] = {
    0.0f, 0.0f, -0.08838834764832f, 0.08838834764832f, 0.69587998903400f,
    0.69587998903400f, 0.08838834764832f, -0.08838834764832f, 0.01122679215254f, 0.01122679215254f};
const float CWaveletFarras::kAnalysisHigh[kLength] = {
    -0.01122679215254f, 0.01122679215254f, 0.08838834764832f, 0.08838834764832f, -0.69587998903400f,
    0.69587998903400f, -0.08838834764832f, -0.08838834764832f, 0.0f, 0.0f};

CWaveletFarras::CWaveletFarras() {
    // Analysis rows hold the taps as given; the synthesis rows below hold them reversed.
    std::copy_n(kAnalysisLow, kLength, m_filters[1][0]);
    std::copy_n(kAnalysisHigh, kLength, m_filters[1][1]);
    Reversed(kAnalysisLow, m_filters[0][0]);
    Reversed(kAnalysisHigh, m_filters[0][1]);
}

const float* CWaveletFarras::GetFilter(int flags) const { return Pick(m_filters, flags); }

const float CWaveletKingsbury::kTreeAAnalysisLow[kLength] = {
    0.03516384f, 0.0f, -0.08832942f, 0.23389032f, 0.76027237f, 0.58751830f, 0.0f, -0.11430184f, 0.0f, 0.0f};
const float CWaveletKingsbury::kTreeAAnalysisHigh[kLength] = {
    0.0f, 0.0f, -0.11430184f, 0.0f, 0.58751830f, -0.76027237f, 0.23389032f, 0.08832942f, 0.0f, -0.03516384f};

CWaveletKingsbury::CWaveletKingsbury() {
    // Index 1 is tree A and index 0 tree B, as GetFilter reads the kTreeA bit.
    float(&a)[2][2][kLength] = m_filters[1];
    float(&b)[2][2][kLength] = m_filters[0];
    std::copy_n(kTreeAAnalysisLow, kLength, a[1][0]);
    std::copy_n(kTreeAAnalysisHigh, kLength, a[1][1]);
    Reversed(kTreeAAnalysisLow, a[0][0]);
    Reversed(kTreeAAnalysisHigh, a[0][1]);
    Reversed(kTreeAAnalysisLow, b[1][0]);
    Reversed(kTreeAAnalysisHigh, b[1][1]);
    std::copy_n(kTreeAAnalysisLow, kLength, b[0][0]);
    std::copy_n(kTreeAAnalysisHigh, kLength, b[0][1]);
}

const float* CWaveletKingsbury::GetFilter(int flags) const {
    // Flags without kTreeA select tree B, whether or not kTreeB is set.
    return Pick(m_filters[(flags & kTreeA) ? 1 : 0], flags);
}

}  // namespace FUSION
