// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Keys and certificates made in the test's own process (no key is kept anywhere but in memory),
// and an HTTPS server on a loopback port that shows one of them: for the tests of whom the HTTPS
// client trusts. The server answers every GET with kTlsAnswer at once and keeps the address of
// each request it was sent.
#include <httplib.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "HttplibOnLoopback.h"

namespace quotelark::testing {

struct FreeKey {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct FreeCertificate {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using TlsKey = std::unique_ptr<EVP_PKEY, FreeKey>;
using TlsCertificate = std::unique_ptr<X509, FreeCertificate>;

inline constexpr const char* kTlsAnswer = R"({"answer":"over tls"})";

// A new P-256 key; null when OpenSSL could not make one.
inline TlsKey MakeTlsKey() { return TlsKey(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256")); }

// A certificate for 'name', an IPv4 address or a host name (its common name and its one
// alternative name), of 'key', valid from an hour ago for a day. Signed by 'issuer' with
// 'issuerKey', or by 'key' itself (self-signed) when 'issuer' is null. An authority's may sign
// others. Null when OpenSSL failed at a step.
inline TlsCertificate MakeTlsCertificate(const std::string& name, EVP_PKEY* key,
                                         X509* issuer = nullptr, EVP_PKEY* issuerKey = nullptr,
                                         bool authority = false) {
    static std::atomic<long> serial{1};
    TlsCertificate certificate(X509_new());
    X509* cert = certificate.get();
    if (cert == nullptr || key == nullptr) return nullptr;
    const bool isAddress = name.find_first_not_of("0123456789.") == std::string::npos;
    X509_set_version(cert, 2);  // v3, for the extensions
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial++);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* subject = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(name.c_str()), -1, -1, 0);
    X509_set_issuer_name(cert, issuer != nullptr ? X509_get_subject_name(issuer) : subject);

    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer != nullptr ? issuer : cert, cert, nullptr, nullptr, 0);
    const std::string alternative = (isAddress ? "IP:" : "DNS:") + name;
    const std::pair<int, std::string> extensions[] = {
        {NID_basic_constraints, authority ? "critical,CA:TRUE" : "critical,CA:FALSE"},
        {NID_key_usage,
         authority ? "critical,keyCertSign,cRLSign" : "critical,digitalSignature,keyEncipherment"},
        {NID_subject_key_identifier, "hash"},
        {NID_authority_key_identifier, "keyid:always"},
        {NID_subject_alt_name, authority ? "" : alternative},
    };
    for (const auto& [nid, value] : extensions) {
        if (value.empty()) continue;
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
        if (extension == nullptr) return nullptr;
        const int added = X509_add_ext(cert, extension, -1);
        X509_EXTENSION_free(extension);
        if (added != 1) return nullptr;
    }
    if (X509_sign(cert, issuer != nullptr ? issuerKey : key, EVP_sha256()) == 0) return nullptr;
    return certificate;
}

// The certificate in PEM, as a client is handed an authority to trust.
inline std::string TlsPem(X509* certificate) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    if (bio == nullptr || PEM_write_bio_X509(bio.get(), certificate) != 1) return {};
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(length));
}

// HTTPS on 127.0.0.1, on a port of the system's choice, under this certificate and key.
class LoopbackTlsServer {
  public:
    LoopbackTlsServer(X509* certificate, EVP_PKEY* key) : server_(certificate, key) {
        server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard<std::mutex> guard(mutex_);
                asked_.push_back(req.target);
            }
            res.set_content(kTlsAnswer, "application/json");
        });
        if (!server_.is_valid()) return;
        port_ = ServeOnLoopback(server_, thread_);
    }
    ~LoopbackTlsServer() { StopServing(server_, thread_); }
    LoopbackTlsServer(const LoopbackTlsServer&) = delete;
    LoopbackTlsServer& operator=(const LoopbackTlsServer&) = delete;

    // Whether it serves: its certificate and key were taken and it listens.
    bool Serving() const { return thread_.joinable(); }
    std::string Base() const { return "https://127.0.0.1:" + std::to_string(port_); }
    // The address (path and query) of every request that reached it, in order.
    std::vector<std::string> Asked() const {
        std::lock_guard<std::mutex> guard(mutex_);
        return asked_;
    }

  private:
    httplib::SSLServer server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> asked_;
};

}  // namespace quotelark::testing
