#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class StringGridModel;

// One byte of the parameter image: the register spec of the burn table, the register address it
// names, and one copy's data byte (absent: that copy has no value for the byte).
struct ImageRow {
    QString spec;
    uint32_t address = 0;
    std::optional<uint8_t> value;
    // What the copy's column shows for the value: "0x%02X", "0x%04X" for a 16-bit register field, or
    // the text a setting file stores. Only the view shows it; no engine reads it as a number.
    QString text;

    // The text the column shows: the copy's own text, else "0x%02X" of the byte, else empty.
    QString ShownText() const;
};

// One copy of the parameter image (setting file, IC Buffer, IC OTP or Quadrel table), whatever its
// source, so that compare, burn and export work on one type. Rows follow the burn table from grid
// row 1 up to the first empty spec.
struct ParameterImage {
    std::vector<ImageRow> rows;
    // Rows with a spec below the first empty one: never burned, but a burn still refuses to start
    // when one of them lacks a value, since the table is then not what its author meant.
    std::vector<ImageRow> rowsAfterGap;

    // The data byte of a value text: the low 8 bits of the number it reads as (decimal, or hexadecimal
    // after "0x"); none for an empty text. Throws the conversion error for a text that is no number.
    static std::optional<uint8_t> ByteOfText(const QString& text);

    // The copy in one column of otp_grid (1 File, 2 IC Buffer, 3 IC OTP, 4 Quadrel; any other column
    // gives the burn table without values). Every value text is read here, once: a spec that is no
    // register spec or a value that is no number throws the conversion error naming its text.
    static ParameterImage FromGridColumn(const StringGridModel& grid, int column);
    // The 16-bit sum of the values, the rows after the gap included.
    uint16_t ValueSum() const;

    // Writes the shown texts into the column: row by row into the grid rows that have a spec, from
    // row 1 on, the rows after the gap included; with keepAbsent a row without a value keeps its cell.
    // The address column stays as it is.
    void ToGridColumn(StringGridModel& grid, int column, bool keepAbsent = false) const;
};
