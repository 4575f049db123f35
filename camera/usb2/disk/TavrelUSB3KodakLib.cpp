/*
 * Captures type-17 frames as pairs of tagged half frames. A start sizes a half-frame read buffer
 * and an assembled buffer from the binned geometry and clears the tags of each slot. The loop
 * copies each half into the front or back of the assembled buffer according to its kind. When
 * NoteHalf sees both halves of one tag, the loop rebuilds the rows into the slot and publishes it.
 * Stop releases both buffers and clears the tags.
 */
#include "camera/usb2/disk/TavrelUSB3KodakLib.h"

#include <cstring>
#include <new>

#include "Clock.h"
#include "camera/usb2/disk/DualTap.h"

CTavrelUSB3KodakLib::CTavrelUSB3KodakLib() { ClearTags(); }
CTavrelUSB3KodakLib::~CTavrelUSB3KodakLib() { CTavrelUSB3KodakLib::StopCapture(); }

void CTavrelUSB3KodakLib::ClearTags() {
    for (HalfFrameTags& tags : m_aHalfTags) tags = HalfFrameTags{};
}

// Example: 1000 x 1001 unbinned is 1001000 bytes; half of that is 500500, which rounds up to
// 500736, and the read takes the whole rounded size.
DWORD CTavrelUSB3KodakLib::GetHalfFrameBytes() {
    return DiskRoundUpToSector(DiskImageBytes(m_nWidth, m_nHeight, m_nBinningMode) / 2);
}

bool CTavrelUSB3KodakLib::PrepareHalves() {
    ReleaseHalves();
    m_nFrameWidth = DiskBinnedSize(m_nWidth, m_nBinningMode);
    m_nFrameHeight = DiskBinnedSize(m_nHeight, m_nBinningMode);
    m_dwHalfBytes = GetHalfFrameBytes();
    // The assembled buffer holds exactly the binned image, first half then second half; the half
    // buffer holds the rounded transfer.
    m_pAssembled.reset(new (std::nothrow) unsigned char[static_cast<size_t>(m_nFrameWidth) * m_nFrameHeight]);
    m_pHalf.reset(new (std::nothrow) unsigned char[m_dwHalfBytes]);
    // The tags are cleared so that halves from an earlier run cannot complete a frame in this one.
    ClearTags();
    return m_pAssembled && m_pHalf;
}

void CTavrelUSB3KodakLib::ReleaseHalves() {
    m_pAssembled.reset();
    m_pHalf.reset();
    m_dwHalfBytes = 0;
}

int CTavrelUSB3KodakLib::StartCapture() {
    if (!PrepareHalves()) return DISK_REFUSED;
    return CTavrelUSB3Lib::StartCapture();
}

int CTavrelUSB3KodakLib::StartSnapshot() {
    if (!PrepareHalves()) return DISK_REFUSED;
    return CTavrelUSB3Lib::StartSnapshot();
}

int CTavrelUSB3KodakLib::StopCapture() {
    const int result = CTavrelUSB3Lib::StopCapture();
    ReleaseHalves();
    ClearTags();
    return result;
}

void CTavrelUSB3KodakLib::CaptureLoop() {
    dv::IClock& clock = dv::CurrentClock();
    m_nFrameCounter = 0;
    DWORD startTime = clock.TimeGetTime();
    int completed = 0, failedReads = 0;
    // The bytes copied from each half: the first half lands at offset 0 and the second at this
    // offset.
    const size_t half = static_cast<size_t>(m_nFrameWidth) * m_nFrameHeight / 2;
    const int halfWidth = m_nFrameWidth / 2;
    int writing = -1;  // the live slot of the frame whose halves come in: kept until it completes
    for (;;) {
        const int state = m_nCaptureState.load();
        if (state == DISK_STATE_STOP) break;
        if (state == DISK_STATE_LIVE || state == DISK_STATE_SINGLE) {
            // A live frame keeps its slot across reads until both halves arrive; a single shot
            // always uses slot 0.
            if (state == DISK_STATE_LIVE && writing < 0) writing = TakeSlotToWrite();
            const int slot = state == DISK_STATE_SINGLE ? 0 : writing;
            // Set to 0 on every half read, so a slot still collecting halves never counts as new.
            m_aSlots[slot].sequence = 0;
            if (!ReadFrame(m_pHalf.get(), m_dwHalfBytes)) {
                // Not an error at once: the camera may only be slow. A run of failures is.
                if (++failedReads >= kDualTapMaxFailedReads) {
                    m_nCaptureState = DISK_STATE_ERROR;
                    break;
                }
                continue;
            }
            failedReads = 0;
            const unsigned char tag = m_pHalf[0];
            const HalfKind kind = HalfKindOf(tag);
            // A half of neither kind is read but not copied. A later half of the same kind
            // overwrites the earlier one.
            if (kind != HalfKind::None)
                std::memcpy(m_pAssembled.get() + (kind == HalfKind::Second ? half : 0), m_pHalf.get(), half);
            // Tags are tracked per slot. On completion they are reset, and the next live pass
            // takes a new slot.
            if (NoteHalf(m_aHalfTags[slot], tag)) {
                RebuildDualTapRows(m_pAssembled.get(), m_aSlots[slot].buffer, halfWidth, m_nFrameHeight);
                m_aSlots[slot].sequence = ++m_nFrameCounter;
                SignalFrame();
                m_aHalfTags[slot] = HalfFrameTags{};
                writing = -1;
                ++completed;
                if (state == DISK_STATE_SINGLE) {
                    int single = DISK_STATE_SINGLE;
                    m_nCaptureState.compare_exchange_strong(single, DISK_STATE_STOP);
                }
            }
            // The frame rate counts completed frames, not half reads, and is updated once more
            // than a second has passed.
            const DWORD now = clock.TimeGetTime();
            if (now - startTime > 1000) {
                m_fFrameRate.store(static_cast<float>(completed) * 1000.0f / static_cast<float>(now - startTime),
                                   std::memory_order_relaxed);
                startTime = now;
                completed = 0;
            }
        }
        if (m_bFrameArmed.load()) SetEvent(m_hFrameEvent);
        if (m_nCaptureState.load() == DISK_STATE_PAUSED) clock.Sleep(kPausedSleepMs);
    }
    SignalFrame();
    SetEvent(m_hEndEvent);
}
