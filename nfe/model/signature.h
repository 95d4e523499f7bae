#pragma once
// The enveloped XML-DSig signature block of an NF-e (or of a message that
// carries one): the shared block with the Reference "#NFe" + URI.
#include "foundation/signature_block.h"

namespace nfe {

class TSignature : public foundation::TSignatureBlock {
public:
  TSignature() : foundation::TSignatureBlock("NFe") {}
};

}  // namespace nfe
