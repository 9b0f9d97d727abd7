// TLS verification of the HTTP client: a loopback HTTPS server with a certificate from a CA the
// test makes; the client trusts it only through the CA-file setting, and only for its host name.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "platform/core/settings.h"
#include "platform/net/http.h"
#include "support/engine_fixture.h"
#include "support/http_server.h"

namespace {

namespace fs = std::filesystem;

// A small certificate authority is built in memory with OpenSSL, and its certificate and the
// server's pair are written as PEM files for the HTTPS server and the client to load. The deleters
// let unique_ptr own the OpenSSL objects, so they are released even when a helper throws. MakeCert
// serves both levels: the CA signs itself, then its certificate and key sign the server's. The
// test sends the same request under different trust settings and host names.
struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
    void operator()(X509* c) const { X509_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

// The value uses OpenSSL's configuration syntax. The context carries issuer and subject because
// values such as "hash" and "keyid:always" are worked out from those certificates. X509_add_ext
// stores a copy, so the extension made here must be freed here.
void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) throw std::runtime_error("bad certificate extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A certificate for `key`, signed by the issuer (self-signed when the issuer is null).
Cert MakeCert(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, long serial) {
    Cert cert(X509_new());
    X509* x = cert.get();
    // The version field counts from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), serial);
    // Validity starts an hour in the past, so a small clock difference does not make the
    // certificate look not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 24 * 3600);
    X509_set_pubkey(x, key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(x), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // A self-signed certificate is its own signer, so its subject name must be filled in before it
    // is copied as the issuer name.
    X509* signer = issuer ? issuer : x;
    X509_set_issuer_name(x, X509_get_subject_name(signer));
    // The key identifier is a hash of the public key, so the key has to be set first. The CA needs
    // this extension too, because "keyid:always" on the server certificate reads it from the
    // issuer.
    AddExtension(x, signer, NID_subject_key_identifier, "hash");
    if (issuer) {
        AddExtension(x, signer, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(x, signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        AddExtension(x, signer, NID_ext_key_usage, "serverAuth");
        AddExtension(x, signer, NID_subject_alt_name, "DNS:localhost");  // no IP name on purpose
        AddExtension(x, signer, NID_authority_key_identifier, "keyid:always");
    } else {
        AddExtension(x, signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(x, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    // Signing comes last because the signature covers every field set above; a later change would
    // invalidate it.
    X509_sign(x, issuerKey ? issuerKey : key, EVP_sha256());
    return cert;
}

void WritePem(const fs::path& path, X509* cert, EVP_PKEY* key) {
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) throw std::runtime_error("cannot write " + path.string());
    if (cert) PEM_write_X509(f, cert);
    if (key) PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
}

// A test CA and a server certificate for "localhost" it signed, as files in a temp folder.
class TestCa {
public:
    TestCa() {
        // mkdtemp writes the generated name over the X's, so this must be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/http-tls-test-XXXXXX";
        _dir = mkdtemp(pattern);
        Key caKey(EVP_EC_gen("P-256"));
        Cert ca = MakeCert(caKey.get(), "Test Root CA", nullptr, nullptr, 1);
        Key serverKey(EVP_EC_gen("P-256"));
        Cert server = MakeCert(serverKey.get(), "localhost", ca.get(), caKey.get(), 2);
        WritePem(CaFile(), ca.get(), nullptr);
        WritePem(_dir / "server.pem", server.get(), nullptr);
        WritePem(_dir / "server.key", nullptr, serverKey.get());
    }
    ~TestCa() {
        // Passing an error code keeps remove_all from throwing file system errors out of the
        // destructor.
        std::error_code ignored;
        fs::remove_all(_dir, ignored);
    }
    std::string CaFile() const { return (_dir / "ca.pem").string(); }
    TestTlsFiles ServerFiles() const {
        return {(_dir / "server.pem").string(), (_dir / "server.key").string()};
    }

private:
    fs::path _dir;
};

}  // namespace

TEST_F(EngineTest, TlsIsAcceptedOnlyForATrustedCaAndTheCertificatesHostName) {
    TestCa ca;
    TestHttpServer server(
        [](httplib::Server& s) {
            s.Post("/initialize", [](const httplib::Request&, httplib::Response& res) {
                // A TLS record carries at most 16 KB of data, so 300 KB needs at least 19 of them.
                res.set_content(std::string(300 * 1024, 't'), "text/plain");  // many TLS records
            });
        },
        ca.ServerFiles());

    struct Case {
        const char* name;
        bool trustTestCa;
        std::string host;
        bool accepted;
        const char* errorPart;
    };
    // The last two rows trust the same CA and reach the same server, so only the host name
    // separates success from refusal: the certificate names localhost and no IP address.
    const std::vector<Case> cases = {
        {"system CAs only", false, "localhost", false, "certificate"},
        {"test CA, matching name", true, "localhost", true, ""},
        {"test CA, other name", true, "127.0.0.1", false, "127.0.0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The setting is written in every round, so no case inherits the CA file of the one before
        // it.
        Settings::Set("http.caFile", c.trustTestCa ? ca.CaFile() : std::string());
        auto request = HttpRequest::Post({.url = server.Url("/initialize", c.host), .timeoutSeconds = 5});
        ASSERT_TRUE(PumpUntilDone(engine, *request));
        if (c.accepted) {
            EXPECT_EQ(request->Error(), "");
            EXPECT_EQ(request->ResponseCode(), 200);
            EXPECT_EQ(request->Text().size(), 300u * 1024u);
        } else {
            EXPECT_NE(request->Error().find(c.errorPart), std::string::npos) << request->Error();
            EXPECT_EQ(request->ResponseCode(), 0);
        }
    }
    EXPECT_EQ(server.Requests().size(), 1u);  // refused handshakes never reached the handler
}
