// SPDX-License-Identifier: MIT
// Test support: processes, temporary directories, and readers for the headless dumps.
#include "support/run_orvane.h"

#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace orvane::test {

TempDir::TempDir() {
    char tmpl[] = "/tmp/orvane-test-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> MergedEnvironment(const std::vector<std::string>& changes) {
    auto name_of = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> envs;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        bool changed = false;
        for (const auto& change : changes) {
            if (name_of(entry) == name_of(change)) changed = true;
        }
        if (!changed) envs.push_back(entry);
    }
    for (const auto& change : changes) {
        if (change.find('=') != std::string::npos) envs.push_back(change);
    }
    return envs;
}

void ExecChild(const std::string& binary, const std::vector<std::string>& args,
               std::vector<std::string>& envs) {
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);
    execve(binary.c_str(), argv.data(), envp.data());
    _exit(127);
}

ProcessResult RunProcess(const std::string& binary, const std::vector<std::string>& args,
                         const std::string& cwd, const std::string& input,
                         const std::vector<std::string>& env) {
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (pipe(in_pipe) || pipe(out_pipe) || pipe(err_pipe)) throw std::runtime_error("pipe failed");
    std::vector<std::string> envs = MergedEnvironment(env);
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(in_pipe[0], 0), dup2(out_pipe[1], 1), dup2(err_pipe[1], 2);
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
            close(fd);
        if (chdir(cwd.c_str()) != 0) _exit(126);
        ExecChild(binary, args, envs);
    }
    close(in_pipe[0]), close(out_pipe[1]), close(err_pipe[1]);
    // Feed the input and drain both outputs together, so no pipe fills up and blocks the child.
    fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);
    std::size_t written = 0;
    if (input.empty()) close(in_pipe[1]), in_pipe[1] = -1;
    ProcessResult r;
    bool out_open = true, err_open = true;
    while (out_open || err_open) {
        pollfd fds[3] = {
            {out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}, {in_pipe[1], POLLOUT, 0}};
        int n = in_pipe[1] >= 0 ? 3 : 2;
        if (!out_open) fds[0].fd = -1;
        if (!err_open) fds[1].fd = -1;
        if (poll(fds, n, -1) < 0) break;
        char buf[65536];
        for (int i = 0; i < 2; ++i) {
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                ssize_t k = read(fds[i].fd, buf, sizeof buf);
                if (k <= 0) {
                    (i == 0 ? out_open : err_open) = false;
                } else {
                    (i == 0 ? r.out : r.err).append(buf, static_cast<std::size_t>(k));
                }
            }
        }
        if (n == 3 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t k = write(in_pipe[1], input.data() + written, input.size() - written);
            if (k > 0) written += static_cast<std::size_t>(k);
            if (k < 0 || written >= input.size()) close(in_pipe[1]), in_pipe[1] = -1;
        }
    }
    if (in_pipe[1] >= 0) close(in_pipe[1]);
    close(out_pipe[0]), close(err_pipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

State ParseState(const std::string& json) {
    State s;
    std::size_t i = 0;
    while ((i = json.find('"', i)) != std::string::npos) {
        std::size_t end = json.find('"', i + 1);
        if (end == std::string::npos) break;
        std::string key = json.substr(i + 1, end - i - 1);
        std::size_t colon = end + 1;
        if (colon >= json.size() || json[colon] != ':') {
            i = end + 1;
            continue;
        }
        const char* start = json.c_str() + colon + 1;
        char* stop = nullptr;
        double v = std::strtod(start, &stop);
        if (stop != start) s[key] = v;
        i = colon + 1;
        if (*start == '"') i = json.find('"', colon + 2) + 1;
    }
    return s;
}

std::vector<std::uint8_t> ReadIndexedPng(const std::string& path, int* width, int* height) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) throw std::runtime_error("cannot open " + path);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        throw std::runtime_error("bad PNG " + path);
    }
    png_init_io(png, f.get());
    png_read_info(png, info);
    const int w = static_cast<int>(png_get_image_width(png, info));
    const int h = static_cast<int>(png_get_image_height(png, info));
    if (png_get_bit_depth(png, info) < 8) png_set_packing(png);
    png_read_update_info(png, info);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) png_read_row(png, pixels.data() + y * w, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    if (width) *width = w;
    if (height) *height = h;
    return pixels;
}

std::string ReadFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::uint8_t> ReadFileBytes(const std::string& path) {
    std::string s = ReadFileText(path);
    return {s.begin(), s.end()};
}

void WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

bool FileExists(const std::string& path) {
    return std::filesystem::exists(path);
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// Splits a UTF-8 row into its characters.
static std::vector<std::string> Characters(const std::string& row) {
    std::vector<std::string> chars;
    for (std::size_t i = 0; i < row.size();) {
        unsigned char c = static_cast<unsigned char>(row[i]);
        std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        chars.push_back(row.substr(i, n));
        i += n;
    }
    return chars;
}

std::string HeadlessResult::TextAt(int row, int col, int len) const {
    if (row < 1 || row > static_cast<int>(text.size())) return "";
    std::vector<std::string> chars = Characters(text[row - 1]);
    std::string out;
    for (int c = col; c < col + len && c <= static_cast<int>(chars.size()); ++c)
        out += chars[c - 1];
    return out;
}

int HeadlessResult::ColourAt(int row, int col) const {
    char c = text_colours.at(row - 1).at(col - 1);
    return c <= '9' ? c - '0' : c - 'A' + 10;
}

HeadlessResult RunHeadless(const std::string& keys, const std::vector<std::string>& extra,
                           const std::string& dir, const std::vector<std::string>& env) {
    // Runs on other threads (a copy paused in the background) take their own dump names.
    static std::atomic<int> counter{0};
    std::unique_ptr<TempDir> own;
    std::string where = dir;
    if (where.empty()) {
        own = std::make_unique<TempDir>();
        where = own->path();
    }
    const std::string tag = where + "/.dump" + std::to_string(counter++);
    std::vector<std::string> args = {"--headless", "--keys",  keys,          "--screenshot",
                                     tag + ".png", "--text",  tag + ".txt",  "--text-colours",
                                     tag + ".col", "--state", tag + ".json", "--iter",
                                     tag + ".iter"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<std::string> environment = {"HOME=" + where, "XDG_DATA_HOME=" + where + "/data"};
    environment.insert(environment.end(), env.begin(), env.end());
    HeadlessResult r;
    r.process = RunProcess(ORVANE_BINARY, args, where, "", environment);
    if (FileExists(tag + ".json")) r.state = ParseState(ReadFileText(tag + ".json"));
    if (FileExists(tag + ".txt")) r.text = Lines(ReadFileText(tag + ".txt"));
    if (FileExists(tag + ".col")) r.text_colours = Lines(ReadFileText(tag + ".col"));
    if (FileExists(tag + ".png")) r.screen = ReadIndexedPng(tag + ".png");
    r.iter_held = FileExists(tag + ".iter");
    if (r.iter_held) r.iter = ReadFileBytes(tag + ".iter");
    for (const char* ext : {".png", ".txt", ".col", ".json", ".iter"})
        std::remove((tag + ext).c_str());
    return r;
}

}  // namespace orvane::test
