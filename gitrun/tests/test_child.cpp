// A stand-in child for the runner's tests. Each argument is one action, done in order:
//   out:TEXT  err:TEXT   write TEXT to standard output / standard error (unbuffered)
//   line:TEXT            write TEXT and a line feed to standard output
//   big:N                write N bytes of a repeating pattern to standard output
//   progress:N           write N bytes of progress lines, each sent back to its start by a
//                        carriage return ("Counting: 0%\r...Counting: 99%\r"), then "Counting: done\n"
//   zero                 write "a", a zero byte, "b"
//   hex:HH...            write the bytes given in hexadecimal
//   env:NAME             write the value of NAME, or "<unset>"
//   stdin                write the number of bytes standard input holds
//   session              write "own session" when the child leads a session of its own
//   args                 write each argument of this child in brackets
//   sleep:MS             wait MS milliseconds
//   ignoreterm           ignore the request to end (SIGTERM) from now on
//   exit:N               end with exit code N
//   signal:N             end by raising signal N
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

void writeAll(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            std::exit(99);
        done += static_cast<size_t>(n);
    }
}

std::string after(const std::string& action, const char* prefix)
{
    return action.substr(std::strlen(prefix));
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string action = argv[i];
        if (action.rfind("out:", 0) == 0) {
            writeAll(1, after(action, "out:"));
        } else if (action.rfind("line:", 0) == 0) {
            writeAll(1, after(action, "line:") + "\n");
        } else if (action.rfind("progress:", 0) == 0) {
            const size_t size = std::stoul(after(action, "progress:"));
            std::string block;
            for (size_t step = 0; block.size() < size; ++step)
                block += "Counting: " + std::to_string(step % 100) + "%\r";
            writeAll(1, block + "Counting: done\n");
        } else if (action.rfind("sleep:", 0) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(after(action, "sleep:"))));
        } else if (action == "ignoreterm") {
            std::signal(SIGTERM, SIG_IGN);
        } else if (action.rfind("err:", 0) == 0) {
            writeAll(2, after(action, "err:"));
        } else if (action.rfind("big:", 0) == 0) {
            const size_t size = std::stoul(after(action, "big:"));
            std::string block;
            for (size_t n = 0; n < 4096; ++n)
                block += static_cast<char>('a' + n % 26);
            for (size_t done = 0; done < size; done += block.size())
                writeAll(1, block.substr(0, std::min(block.size(), size - done)));
        } else if (action == "zero") {
            writeAll(1, std::string("a\0b", 3));
        } else if (action.rfind("hex:", 0) == 0) {
            const std::string digits = after(action, "hex:");
            std::string bytes;
            for (size_t n = 0; n + 1 < digits.size(); n += 2)
                bytes += static_cast<char>(std::stoi(digits.substr(n, 2), nullptr, 16));
            writeAll(1, bytes);
        } else if (action.rfind("env:", 0) == 0) {
            const char* value = std::getenv(after(action, "env:").c_str());
            writeAll(1, value ? value : "<unset>");
        } else if (action == "stdin") {
            char buffer[256];
            size_t total = 0;
            ssize_t n;
            while ((n = read(0, buffer, sizeof buffer)) > 0)
                total += static_cast<size_t>(n);
            writeAll(1, std::to_string(total));
        } else if (action == "session") {
            writeAll(1, getsid(0) == getpid() ? "own session" : "shared session");
        } else if (action == "args") {
            for (int j = 1; j < argc; ++j)
                writeAll(1, "[" + std::string(argv[j]) + "]");
        } else if (action.rfind("exit:", 0) == 0) {
            return std::stoi(after(action, "exit:"));
        } else if (action.rfind("signal:", 0) == 0) {
            std::signal(std::stoi(after(action, "signal:")), SIG_DFL);
            std::raise(std::stoi(after(action, "signal:")));
        }
    }
    return 0;
}
