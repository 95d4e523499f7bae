#pragma once
// The XML-DSig block of an MDF-e or of an MDF-e event: the shared block with
// the Reference "#MDFe" + URI.
#include "foundation/signature_block.h"

namespace mdfe {

class TSignature : public foundation::TSignatureBlock {
public:
  TSignature() : foundation::TSignatureBlock("MDFe") {}
};

}  // namespace mdfe
