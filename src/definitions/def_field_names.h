#pragma once

#include <QString>

#include <array>
#include <cstdint>

// The fixed vocabulary of DEF field names: 134 names in 13 slices, one slice per DEF group that names
// its fields. One name stands in two slices and has one record, so there are 133 element records.
constexpr int kDefSliceCount = 13;
constexpr int kDefNameCount = 134;
constexpr int kDefElementCount = 133;

enum DefSlice : uint8_t {
    kSliceSetFileInfo = 0,
    kSliceIcInfo,
    kSliceAccessOtp,
    kSliceValueOtp,
    kSliceSpeedCombo,
    kSliceSpeedEdit,
    kSliceSpeedParam,
    kSliceWaveformParam,
    kSliceLeadAngleMonitorCombo,
    kSliceMonitorEdit,
    kSliceMonitorParam,
    kSliceTestMode,
    kSliceTestRegister,
};

// The slice sizes that InitializeElements sets as the counts.
constexpr std::array<uint8_t, kDefSliceCount> kDefSliceSizes{2, 15, 4, 13, 14, 29, 18, 1, 14, 4, 9, 5, 6};

// Name at a position of a slice (position below the slice size).
const char* DefFieldName(int slice, int position);
// Index of the element record behind a position of a slice.
int DefElementIndex(int slice, int position);
// Index of the record of a DEF field name, -1 when the name is none of the table.
int DefElementIndexOf(const QString& name);
