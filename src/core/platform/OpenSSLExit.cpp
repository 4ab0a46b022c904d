// OpenSSL's clean-up at exit is switched off for the whole process, as the core is loaded: before
// Qt Network or GStreamer can start OpenSSL, whose first start decides it.
//
// That exit handler frees the per-thread state of every thread that ever used OpenSSL, without a
// lock, while such a thread may still be ending and freeing its own: a double free at exit. Threads
// that use OpenSSL do end close to the process's end (the HTTP client's network thread with the
// application object, GStreamer's DTLS threads with their pipelines), so OpenSSL's memory is left
// to the end of the process instead.
#include <openssl/crypto.h>

namespace {

[[maybe_unused]] const bool kOpenSSLStarted = OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;

} // namespace
