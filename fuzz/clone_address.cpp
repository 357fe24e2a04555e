// Clone addresses from answers (cloneAddressRefusal), whatever the answer said: an accepted
// one is plain http or https for curl too (plain http only for a plain-http account), holds no
// blank, quote or control character, and reaches git's command line as one whole word. The
// first byte chooses the account's base address, the rest is the address.
#include "repodesk/engine/migration/clone_address.h"
#include "fuzz/curl_origin.h"
#include "gitrun/command_line.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QString base =
        data[0] & 1 ? QStringLiteral("http://127.0.0.1:3000/api/v1") : QStringLiteral("https://gitlab.example/api/v4");
    const QString address = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    if (!repodesk::cloneAddressRefusal(address, base).isEmpty())
        return 0;
    const bool plain = address.startsWith(QLatin1String("http://"));
    if (!plain && !address.startsWith(QLatin1String("https://")))
        std::abort();
    if (plain && !base.startsWith(QLatin1String("http://")))
        std::abort();
    for (const QChar c : address)
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f || c == QLatin1Char('"') || c == QLatin1Char('\'') ||
            c.isSpace() || c.category() == QChar::Other_Control)
            std::abort();
    // As curl reads it: the scheme the text says, not another one.
    if (const std::string scheme = fuzz::curlSchemeOf(address); !scheme.empty() && scheme != (plain ? "http" : "https"))
        std::abort();
    // The git copy's command line, as the runner splits it.
    const std::vector<std::string> words =
        gitrun::splitCommandLine("clone --mirror -- \"" + address.toStdString() + "\" \"/mirror.git\"");
    if (words.size() != 5 || words[3] != address.toStdString())
        std::abort();
    return 0;
}
