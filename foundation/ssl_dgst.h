#pragma once
// Digest kinds of XML signatures and hashes, in the façade's ordinal order.
// Declared here because the signature template of this layer chooses its
// algorithm identifiers by it; the signing façade uses the same type.
namespace foundation {

enum TSSLDgst { dgstMD2, dgstMD4, dgstMD5, dgstRMD160, dgstSHA, dgstSHA1, dgstSHA256, dgstSHA512 };

}  // namespace foundation
