/*
 * Looks up, empties and fills the element records held in the shared DefinitionsState. A record is
 * reached by its DEF field name or by slice and position, and both ways end in the same
 * DefElements array. The returned references alias that shared state, so a caller that writes
 * through one, as ApplyAddressSpec does, changes it for everyone.
 */
#include "definitions/element_records.h"

#include "base/delimited_split.h"
#include "base/program_log.h"
#include "base/text_utils.h"
#include "definitions/def_field_names.h"
#include "definitions/definitions_state.h"

#include <array>
#include <stdexcept>

namespace {
// The position in this list is the class number AttributeClassOf returns: SKIP gives 0, OTPSKIP 4,
// CONSTANE 8. Reordering or inserting entries renumbers the classes.
constexpr std::array<const char*, 10> kAttributeKeywords{"SKIP",     "HIDDEN",    "VISIBLE",    "NORMAL",
                                                         "OTPSKIP",  "OTPHIDDEN", "OTPVISIBLE", "OTPNORMAL",
                                                         "CONSTANE", "REGULAR"};

// Strips codes 0 to 32 at both ends, control characters included; a no-break space (160) stays,
// unlike with QString::trimmed.
QString TrimLowCodes(const QString& text) {
    int start = 0;
    int end = text.size();
    while (start < end && text[start].unicode() <= 32)
        ++start;
    while (end > start && text[end - 1].unicode() <= 32)
        --end;
    return text.mid(start, end - start);
}

void EmptySlice(int slice) {
    for (int p = 0; p < kDefSliceSizes[slice]; ++p)
        EmptyRecord(ElementAt(slice, p));
}
} // namespace

ElementRecord& Element(const QString& name) {
    const int index = DefElementIndexOf(name);
    // A negative index marks an unknown name; throwing here keeps it from being cast to a huge
    // size_t index.
    if (index < 0)
        throw std::logic_error("no DEF field name " + name.toStdString());
    return Definitions().DefElements[static_cast<size_t>(index)];
}

ElementRecord& ElementAt(int slice, int position) {
    return Definitions().DefElements[static_cast<size_t>(DefElementIndex(slice, position))];
}

float WaveformFormateMethodDefault() {
    return Element("vWaveformFormateMethod").value;
}

void InitializeElements() {
    DefinitionsState& defs = Definitions();
    EmptySlice(kSliceSetFileInfo);
    LogLine("InitializeElements");
    ClearBurnTable();

    EmptySlice(kSliceIcInfo);
    EmptyPoolEntries(kPoolIcInformation);
    EmptySlice(kSliceAccessOtp);
    EmptySlice(kSliceValueOtp);
    for (int slice = kSliceSetFileInfo; slice <= kSliceValueOtp; ++slice)
        defs.DefElementCounts[slice] = kDefSliceSizes[slice];

    for (int slice = kSliceSpeedCombo; slice <= kSliceTestRegister; ++slice) {
        EmptySlice(slice);
        defs.DefElementCounts[slice] = kDefSliceSizes[slice];
    }
    defs.MotionComboPrevIndex.fill(0);

    defs.VLE.Clear();
    if (Definitions().FeedbackModeReload == 0)
        defs.vle_cond_pool.Clear();
}

uint8_t AttributeClassOf(const QString& text) {
    const QString trimmed = TrimLowCodes(text);
    for (size_t i = 0; i < kAttributeKeywords.size(); ++i) {
        if (trimmed == QLatin1String(kAttributeKeywords[i]))
            return static_cast<uint8_t>(i);
    }
    return kAttrSkip;
}

void ApplyAddressSpec(ElementRecord& record, const AddressSpec& spec) {
    record.address = spec.address;
    record.width = spec.width;
    record.lsb = spec.lsb;
    record.msb = spec.msb;
}
