#pragma once
// Root exception of the document components.
#include "rtl/exception.h"

namespace foundation {

RTL_DECLARE_EXCEPTION(EVstDFeException, rtl::Exception);
// Raised when a certificate's private key cannot be exported.
RTL_DECLARE_EXCEPTION(EVstDFeExceptionNoPrivateKey, EVstDFeException);

}  // namespace foundation
