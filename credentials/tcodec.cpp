// Placeholder until the cipher lands.
#include "credentials/tcodec.h"

namespace credentials {

struct TCodec::Schedule {};

TCodec::TCodec(const common::CodePage& codePage) : codePage_(codePage) {}
TCodec::~TCodec() { delete schedule_; }
void TCodec::Password(const QString& password) { password_ = password; }
QString TCodec::EncryptAnsiString(const QString& line) const { return line; }
QString TCodec::DecryptAnsiString(const QString& cipherText) const { return cipherText; }

}  // namespace credentials
