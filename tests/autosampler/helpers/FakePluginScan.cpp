// A stand-in for the scan program, started with the same four arguments:
//   --scan-plugin <bundle> --scan-output <result file>
// The bundle is a text file naming what to do, one command a line, in order:
//   write <line>      add a line to the result (written whole at "commit" or at the end)
//   commit            write the result lines now (through a part file, as the real program does)
//   sleep <ms>        wait
//   flood <bytes>     print that many bytes to standard output and to standard error
//   crash-handled     SIGSEGV under a handler like the real program's: result
//                     "status=fail" / "reason=plugin-crash-signal-11", exit 139
//   crash             SIGSEGV with no handler
//   kill              SIGKILL itself
//   exit <n>          exit with n (the result is not written)
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
std::string resultPath;
std::vector<std::string> pending;

bool writeWhole (const std::string& text)
{
    const auto part = resultPath + ".part";
    {
        std::ofstream out (part, std::ios::binary | std::ios::trunc);
        out << text;
        if (! out.flush())
            return false;
    }
    return std::rename (part.c_str(), resultPath.c_str()) == 0;
}

void commit()
{
    std::string text;
    for (size_t i = 0; i < pending.size(); ++i)
        text += (i > 0 ? "\r\n" : "") + pending[i];
    writeWhole (text);
    pending.clear();
}

void onSegv (int)
{
    static const char text[] = "status=fail\r\nreason=plugin-crash-signal-11";
    const auto part = resultPath + ".part";
    const int fd = ::open (part.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
    if (fd >= 0)
    {
        [[maybe_unused]] auto written = ::write (fd, text, sizeof (text) - 1);
        ::close (fd);
        ::rename (part.c_str(), resultPath.c_str());
    }
    ::_exit (128 + SIGSEGV);
}

void crash()
{
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}

void flood (long bytes)
{
    const std::string block (4096, 'x');
    for (const int fd : { STDOUT_FILENO, STDERR_FILENO })
        for (long left = bytes; left > 0; left -= (long)block.size())
            if (::write (fd, block.data(), (size_t)std::min<long> (left, (long)block.size())) < 0)
                break;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 5 || std::strcmp (argv[1], "--scan-plugin") != 0 || std::strcmp (argv[3], "--scan-output") != 0)
        return 64;
    resultPath = argv[4];

    std::ifstream bundle (argv[2]);
    std::string line;
    while (std::getline (bundle, line))
    {
        std::istringstream words (line);
        std::string command;
        words >> command;
        std::string rest;
        std::getline (words, rest);
        if (! rest.empty() && rest[0] == ' ')
            rest.erase (0, 1);

        if (command == "write")
            pending.push_back (rest);
        else if (command == "commit")
            commit();
        else if (command == "sleep")
            std::this_thread::sleep_for (std::chrono::milliseconds (std::atol (rest.c_str())));
        else if (command == "flood")
            flood (std::atol (rest.c_str()));
        else if (command == "crash-handled")
        {
            std::signal (SIGSEGV, onSegv);
            crash();
        }
        else if (command == "crash")
        {
            std::signal (SIGSEGV, SIG_DFL);
            crash();
        }
        else if (command == "kill")
            std::raise (SIGKILL);
        else if (command == "exit")
            return std::atoi (rest.c_str());
    }
    if (! pending.empty())
        commit();
    return 0;
}
