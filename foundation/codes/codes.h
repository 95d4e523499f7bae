#pragma once
// All fiscal code tables: the generic look-ups and state codes, and the
// tax, event, document and transport enumerations with their conversions.
#include "foundation/codes/document_codes.h"
#include "foundation/codes/event_codes.h"
#include "foundation/codes/fis_conversao.h"
#include "foundation/codes/tax_codes.h"
#include "foundation/codes/transport_codes.h"
