// Ed25519 in the Windows starter: Windows' own cryptography has no Ed25519
// and there is no hogweed for Windows here, so signatures are checked with
// libgcrypt (Debian's libgcrypt-mingw-w64-dev, linked statically).
#include "format/Ed25519.h"

#include <gcrypt.h>

namespace pw::ed25519 {

namespace {

// The library set up once: no secure memory, as only public keys are used.
bool LibraryReady()
{
    static const bool ready = [] {
        if (!gcry_check_version(GCRYPT_VERSION))
            return false;
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    return ready;
}

// An S-expression built from `format` and its byte strings, freed with it.
class Expression {
public:
    template <typename... Parts>
    explicit Expression(const char* format, Parts... parts)
    {
        if (gcry_sexp_build(&m_expression, nullptr, format, parts...) != 0)
            m_expression = nullptr;
    }
    ~Expression() { gcry_sexp_release(m_expression); }
    Expression(const Expression&) = delete;
    Expression& operator=(const Expression&) = delete;
    gcry_sexp_t Get() const { return m_expression; }

private:
    gcry_sexp_t m_expression = nullptr;
};

}  // namespace

bool Verify(const PublicKey& publicKey, ByteSpan message, const Signature& signature)
{
    if (!LibraryReady())
        return false;
    constexpr int Half = int(SignatureSize / 2);  // R, then S
    const Expression key("(public-key (ecc (curve Ed25519) (flags eddsa) (q %b)))", int(publicKey.size()),
                         publicKey.data());
    const Expression data("(data (flags eddsa) (hash-algo sha512) (value %b))", int(message.size()), message.data());
    const Expression value("(sig-val (eddsa (r %b) (s %b)))", Half, signature.data(), Half, signature.data() + Half);
    return key.Get() && data.Get() && value.Get() && gcry_pk_verify(value.Get(), data.Get(), key.Get()) == 0;
}

}  // namespace pw::ed25519
