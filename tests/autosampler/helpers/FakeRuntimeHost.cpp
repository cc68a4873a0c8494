// A stand-in for the scan program in runtime-host mode, started with the same
// arguments:
//   --runtime-host-plugin <script> --runtime-host-state <state file> --runtime-host-command <command file>
// The "plug-in" is a text file naming what to do, one command a line, in order:
//   state <line>|<line>...    write the state file whole, these lines joined by CR LF
//   sleep <ms>                wait
//   exit <n>                  exit with n
//   hang                      wait for ever
//   note                      append the wall-clock time in ms as a line to <script>.starts
//   beat <ms> [take] [count]  write "status=running", a fresh heartbeatMs and lastSeq every
//                             ms; "take" reports the highest seq of the command file as
//                             taken (else -1); after count beats go on (without: for ever)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace
{
std::string statePath, commandPath;

void writeWhole (const std::string& path, const std::string& text)
{
    const auto part = path + ".part";
    {
        std::ofstream out (part, std::ios::binary | std::ios::trunc);
        out << text;
    }
    std::rename (part.c_str(), path.c_str());
}

long long highestSeq()
{
    std::ifstream in (commandPath, std::ios::binary);
    std::string line;
    long long highest = -1;
    while (std::getline (in, line))
        if (line.rfind ("seq=", 0) == 0)
            highest = std::max (highest, std::atoll (line.c_str() + 4));
    return highest;
}

long long wallMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::system_clock::now().time_since_epoch()).count();
}
} // namespace

int main (int argc, char* argv[])
{
    std::string script;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        const std::string key = argv[i];
        if (key == "--runtime-host-plugin")
            script = argv[i + 1];
        else if (key == "--runtime-host-state")
            statePath = argv[i + 1];
        else if (key == "--runtime-host-command")
            commandPath = argv[i + 1];
    }
    std::ifstream in (script);
    std::string line;
    while (std::getline (in, line))
    {
        std::istringstream words (line);
        std::string word;
        words >> word;
        if (word == "state")
        {
            std::string rest;
            std::getline (words >> std::ws, rest);
            std::string text;
            for (const char c : rest)
                text += c == '|' ? std::string ("\r\n") : std::string (1, c);
            writeWhole (statePath, text);
        }
        else if (word == "sleep")
        {
            int ms = 0;
            words >> ms;
            std::this_thread::sleep_for (std::chrono::milliseconds (ms));
        }
        else if (word == "exit")
        {
            int status = 0;
            words >> status;
            return status;
        }
        else if (word == "note")
        {
            std::ofstream out (script + ".starts", std::ios::app);
            out << wallMs() << "\n";
        }
        else if (word == "hang")
        {
            for (;;)
                std::this_thread::sleep_for (std::chrono::seconds (1));
        }
        else if (word == "beat")
        {
            int ms = 100;
            words >> ms;
            bool take = false;
            long long count = -1;
            std::string option;
            while (words >> option)
            {
                if (option == "take")
                    take = true;
                else
                    count = std::atoll (option.c_str());
            }
            for (long long n = 0; count < 0 || n < count; ++n)
            {
                writeWhole (statePath, "status=running\r\nheartbeatMs=" + std::to_string (wallMs())
                                           + "\r\nlastSeq=" + std::to_string (take ? highestSeq() : -1));
                std::this_thread::sleep_for (std::chrono::milliseconds (ms));
            }
        }
    }
    return 0;
}
