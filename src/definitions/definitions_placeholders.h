#pragma once

void InitializeElements();
