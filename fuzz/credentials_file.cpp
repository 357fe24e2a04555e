// Reading an arbitrary file as the credentials file, in each code page: a FileError
// (not a text file) is the only failure allowed.
#include "credentials/credentials_file.h"
#include "fuzz/code_pages.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The input goes to a file in memory: a file on disk made the runs wait on its writes.
int inputFile()
{
    // The user's own file, as the reader wants it: a file of memory is made with mode 0777.
    static const int fd = [] {
        const int file = memfd_create("fuzz-credentials", 0);
        return file >= 0 && fchmod(file, 0600) == 0 ? file : -1;
    }();
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const int fd = inputFile();
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
        std::abort();
    const QString path = QStringLiteral("/proc/self/fd/%1").arg(fd);
    for (const common::CodePage& page : fuzz::codePages()) {
        try {
            const QStringList lines = credentials::withoutComments(credentials::readLines(path, page));
            credentials::recordCount(lines);
        } catch (const credentials::FileError&) {
        }
    }
    return 0;
}
