#pragma once

#include <QString>

#include <cstdint>
#include <vector>

class StringGridModel;

// One byte of the parameter image: the register spec of the burn table, the register address it
// names, and one copy's value text (empty: that copy has no value for the byte).
struct ImageRow {
    QString spec;
    uint32_t address = 0;
    QString value;
};

// One copy of the parameter image (setting file, IC Buffer, IC OTP or Quadrel table), whatever its
// source, so that compare, burn and export work on one type. Rows follow the burn table from grid
// row 1 up to the first empty spec.
struct ParameterImage {
    std::vector<ImageRow> rows;
    // Rows with a spec below the first empty one: never burned, but a burn still refuses to start
    // when one of them lacks a value, since the table is then not what its author meant.
    std::vector<ImageRow> rowsAfterGap;

    // The copy in one column of otp_grid (1 File, 2 IC Buffer, 3 IC OTP, 4 Quadrel). A spec that is no
    // register spec throws the conversion error.
    static ParameterImage FromGridColumn(const StringGridModel& grid, int column);
    // Writes the value texts into the column from row 1; the address column stays as it is.
    void ToGridColumn(StringGridModel& grid, int column) const;

    // The row's data byte: the low 8 bits of its value text read as a number (decimal, or hexadecimal
    // after "0x"). Throws the conversion error for a text that is no number.
    static uint8_t DataByte(const ImageRow& row);
};
