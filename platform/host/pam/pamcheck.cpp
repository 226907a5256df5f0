#include "platform/host/pam/pamcheck.h"

#include <pwd.h>
#include <security/pam_appl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace host {
namespace {

// The least a wrong password costs, in microseconds.
constexpr unsigned kFailDelay = 2000000;

// What the conversation hands PAM: the password for each prompt that hides
// its answer, nothing for the ones that show it (this dialog asks only
// once). PAM frees, and its modules wipe, what it is given.
struct Conversation {
  std::span<const char> password;
};

extern "C" int Converse(int count, const struct pam_message** messages, struct pam_response** responses,
                        void* data) {
  if (count <= 0 || count > PAM_MAX_NUM_MSG) return PAM_CONV_ERR;
  const auto* conversation = static_cast<const Conversation*>(data);
  auto* answers =
      static_cast<pam_response*>(std::calloc(static_cast<std::size_t>(count), sizeof(pam_response)));
  if (answers == nullptr) return PAM_BUF_ERR;
  for (int i = 0; i < count; ++i) {
    const int style = messages[i]->msg_style;
    if (style == PAM_PROMPT_ECHO_OFF) {
      const std::span<const char> password = conversation->password;
      char* copy = static_cast<char*>(std::malloc(password.size() + 1));
      if (copy == nullptr) {
        for (int j = 0; j < i; ++j) {
          if (answers[j].resp != nullptr) {
            explicit_bzero(answers[j].resp, strlen(answers[j].resp));
            std::free(answers[j].resp);
          }
        }
        std::free(answers);
        return PAM_BUF_ERR;
      }
      memcpy(copy, password.data(), password.size());
      copy[password.size()] = '\0';
      answers[i].resp = copy;
    } else if (style == PAM_ERROR_MSG || style == PAM_TEXT_INFO) {
      // A module's remark ("you have mail"): for the terminal, never the log.
      std::fprintf(stderr, "slidesaver: %s\n", messages[i]->msg != nullptr ? messages[i]->msg : "");
    }
  }
  *responses = answers;
  return PAM_SUCCESS;
}

class PamChecker final : public PasswordChecker {
 public:
  explicit PamChecker(std::string service) : service_(std::move(service)) {}

  bool Check(std::span<const char> password) override {
    const passwd* user = ::getpwuid(::getuid());
    if (user == nullptr || user->pw_name == nullptr) {
      std::fprintf(stderr,
                   "slidesaver: the user running the saver has no name; no password can be checked\n");
      return false;
    }
    const std::string name = user->pw_name;
    Conversation conversation{password};
    const pam_conv conv{Converse, &conversation};
    pam_handle_t* handle = nullptr;
    int status = ::pam_start(service_.c_str(), name.c_str(), &conv, &handle);
    if (status != PAM_SUCCESS) {
      std::fprintf(stderr, "slidesaver: PAM cannot start service %s\n", service_.c_str());
      return false;
    }
    // Where the request comes from, as screen lockers say it.
    if (const char* display = std::getenv("DISPLAY")) ::pam_set_item(handle, PAM_TTY, display);
    ::pam_fail_delay(handle, kFailDelay);
    status = ::pam_authenticate(handle, 0);
    if (status == PAM_SUCCESS) {
      // Renewed credentials (a Kerberos ticket, say) are a courtesy; their
      // failure does not keep the user out of their own session.
      ::pam_setcred(handle, PAM_REFRESH_CRED);
    } else {
      std::fprintf(stderr, "slidesaver: password refused: %s\n", ::pam_strerror(handle, status));
    }
    ::pam_end(handle, status);
    return status == PAM_SUCCESS;
  }

 private:
  std::string service_;
};

bool HasServiceFile(const std::string& service) {
  struct stat st {};
  for (const char* dir : {"/etc/pam.d/", "/usr/lib/pam.d/"}) {
    if (::stat((dir + service).c_str(), &st) == 0 && S_ISREG(st.st_mode)) return true;
  }
  return false;
}

}  // namespace

std::string PamServiceName() { return HasServiceFile("slidesaver") ? "slidesaver" : "login"; }

std::unique_ptr<PasswordChecker> CreatePamChecker(const std::string& service) {
  return std::make_unique<PamChecker>(service);
}

}  // namespace host
