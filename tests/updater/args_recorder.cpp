// A stand-in main program for the restart tests: appends its arguments to GW_RECORD_FILE as one
// record (the count on a line, then each argument ended by NUL), then stays alive as long as
// GW_HOLD_FILE exists (a minute at most).
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    const char* record_file = std::getenv("GW_RECORD_FILE");
    if (!record_file) return 1;
    std::string record = std::to_string(argc - 1) + "\n";
    for (int i = 1; i < argc; ++i) record += std::string(argv[i]) + '\0';
    const int fd = open(record_file, O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0 || write(fd, record.data(), record.size()) != static_cast<ssize_t>(record.size())) return 1;
    close(fd);
    const char* hold = std::getenv("GW_HOLD_FILE");
    for (int i = 0; hold && i < 3000 && std::filesystem::exists(hold); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return 0;
}
