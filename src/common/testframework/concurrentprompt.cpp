/*
 * Asks the question through the test on the prompt's own thread and stores either the answer or a
 * failure text for the starter to read after the thread ends.
 */
#include "common/testframework/concurrentprompt.h"

#include <exception>
#include <utility>

#include "common/foundation/pmrerror.h"
#include "common/testframework/test.h"

ConcurrentPrompt::ConcurrentPrompt(Test* test, std::string text, OptionList options, std::string type,
                                   std::string width, std::string height, std::string image)
    : test_(test), text_(std::move(text)), options_(std::move(options)), type_(std::move(type)),
      width_(std::move(width)), height_(std::move(height)), image_(std::move(image))
{}

ConcurrentPrompt::~ConcurrentPrompt()
{
    // Joining must happen here: the members Run uses are destroyed before the base class
    // destructor starts.
    Join();
}

void ConcurrentPrompt::Run()
{
    // Nothing may leave a thread's work: a failure is kept for the starter instead.
    try {
        answer_ = test_->PromptValue(text_, options_, type_, width_, height_, image_);
    } catch (const PmrWarning& warning) {
        failure_ = warning.caption;
    } catch (const std::exception& exception) {
        failure_ = exception.what();
    } catch (...) {
        failure_ = "unknown failure";
    }
}
