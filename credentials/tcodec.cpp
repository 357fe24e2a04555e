// The credentials cipher. Files written by one program are read by another, so
// every step is fixed to the byte: key derivation, Blowfish ECB (OpenSSL's
// low-level calls), 0x80-and-zeros padding and our own Base64.
#include "credentials/tcodec.h"

#include "credentials/base64.h"
#include "credentials/secure_bytes.h"

#include <openssl/blowfish.h>
#include <openssl/evp.h>

namespace credentials {
namespace {

constexpr std::size_t blockLength = BF_BLOCK;
constexpr qsizetype longestUnhashedPassword = 28; // UTF-16 code units, 56 key bytes

// Short passwords are keyed by their UTF-16LE code units as they stand in memory.
SecureBytes utf16LittleEndianBytes(const QString& password)
{
    SecureBytes key;
    key.reserve(password.size() * 2);
    for (const QChar c : password) {
        key.push_back(static_cast<unsigned char>(c.unicode() & 0xFF));
        key.push_back(static_cast<unsigned char>(c.unicode() >> 8));
    }
    return key;
}

SecureBytes sha1(const SecureBytes& bytes)
{
    SecureBytes digest(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha1(), nullptr) != 1)
        throw CodecError("SHA-1 is not available.");
    digest.resize(length);
    return digest;
}

void cipherBlocks(SecureBytes& bytes, const BF_KEY& key, int direction)
{
    for (std::size_t i = 0; i < bytes.size(); i += blockLength)
        BF_ecb_encrypt(bytes.data() + i, bytes.data() + i, &key, direction);
}

} // namespace

struct TCodec::Schedule {
    BF_KEY key;
    ~Schedule() { OPENSSL_cleanse(&key, sizeof key); }
};

TCodec::TCodec(const common::CodePage& codePage) : codePage_(codePage) {}

TCodec::~TCodec() = default;

void TCodec::Password(const QString& password)
{
    if (password.isEmpty())
        return;
    SecureBytes key;
    if (password.size() <= longestUnhashedPassword) {
        key = utf16LittleEndianBytes(password);
    } else {
        std::string ansi = codePage_.fromUnicode(password);
        key = sha1(takeBytes(ansi));
    }
    auto schedule = std::make_unique<Schedule>();
    BF_set_key(&schedule->key, static_cast<int>(key.size()), key.data());
    schedule_ = std::move(schedule);
}

QString TCodec::EncryptAnsiString(const QString& line) const
{
    if (!schedule_)
        throw CodecError("TSimpleCodec.Begin_EncryptMemory - Wrong mode.");
    std::string ansi = codePage_.fromUnicode(line);
    SecureBytes bytes = takeBytes(ansi);
    if (bytes.empty())
        return QString();
    // Always 1 to 8 bytes of padding, so a whole extra block when the line fills its last one.
    bytes.push_back(0x80);
    bytes.resize((bytes.size() + blockLength - 1) / blockLength * blockLength, 0x00);
    cipherBlocks(bytes, schedule_->key, BF_ENCRYPT);
    return QString::fromLatin1(encodeBase64(bytes));
}

QString TCodec::DecryptAnsiString(const QString& cipherText) const
{
    if (!schedule_)
        throw CodecError("TSimpleCodec.Begin_DecryptMemory - Wrong mode.");
    SecureBytes bytes = decodeBase64Leniently(codePage_.fromUnicode(cipherText));
    if (bytes.empty())
        return QString();
    if (bytes.size() % blockLength != 0)
        throw CodecError("Invalid ciphertext - block padding is corrupted.");
    cipherBlocks(bytes, schedule_->key, BF_DECRYPT);
    // The marker is searched from the end of the last block, so a plain 0x80 byte
    // earlier in that block survives. Without a marker the block gives nothing.
    const std::size_t lastBlock = bytes.size() - blockLength;
    std::size_t plainLength = lastBlock;
    for (std::size_t p = blockLength; p-- > 0;) {
        if (bytes[lastBlock + p] == 0x80) {
            plainLength = lastBlock + p;
            break;
        }
    }
    return codePage_.toUnicode(std::string_view(reinterpret_cast<const char*>(bytes.data()), plainLength));
}

} // namespace credentials
