#include "definitions/definitions_placeholders.h"

void InitializeElements() {}
