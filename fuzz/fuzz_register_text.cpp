// DEF texts such as "NAME,8008_00XX,1[7:0]h": the register-spec and address-spec parsers, and the bit
// field helpers that every parsed spec then feeds; the same text as a Register Access row's field text
// and as a value typed into its Write cell, and the refusal of a value wider than the field.
#include "device/register_access.h"
#include "target_support.h"
#include "tools/register_row_field.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    FuzzStart(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = FuzzLatin1(data, size);
    const uint8_t bytes[4] = {0xA5, 0x5A, 0xC3, 0x3C};
    try {
        const REG_STRU field = ParseRegisterSpec(text);
        (void)BitFieldMask8(field);
        (void)BitFieldMask16(field);
        (void)GetBitField8(field, bytes);
        (void)GetBitField16(field, bytes);
        (void)ComboFieldMask(field);
        (void)ExtractComboField(field, 0x5A);
        (void)MergeComboField(field, 0x5A);
    } catch (const ConversionError&) {
    }
    try {
        (void)ParseAddressSpec(text);
    } catch (const ConversionError&) {
    }
    const std::optional<REG_STRU> row = ParseRegisterRowSpec(text);
    for (const bool hexSpec : {false, true}) {
        const std::optional<WriteTextValue> value = ParseWriteText(text, hexSpec);
        if (row && value && value->value > RegisterFieldMaximum(*row))
            (void)FieldTooWideMessage(text, *row, text);
    }
    return 0;
}
