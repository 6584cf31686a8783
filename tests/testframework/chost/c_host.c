/* A host written in C: the component's interface header compiles as C99 and its
 * declarations drive the fixture component, linked directly. */
#include <stdio.h>
#include <string.h>

#include "interfaces/pcitest.h"

static int failures = 0;

static void Expect(int condition, const char* what)
{
    if (!condition) {
        fprintf(stderr, "failed: %s\n", what);
        ++failures;
    }
}

static char* NoAnswer(const char* xml)
{
    (void)xml;
    return NULL;
}

/* The answer's text is kept only while it is checked, then released as a host does. */
static void ExpectAnswerHolds(const char* answer, const char* part, const char* what)
{
    Expect(answer != NULL && strstr(answer, part) != NULL, what);
}

int main(void)
{
    InitializeTCTranslator(NULL);
    Expect(!IsInitialized(), "no component before Initialize");
    Initialize("<settings/>");
    Expect(IsInitialized(), "a component after Initialize");

    ExpectAnswerHolds(SetCallback(&NoAnswer), "status=\"Success\"", "the callback is registered");
    FreeLastSetCallbackResult();
    ExpectAnswerHolds(ExecuteXMLCommand("<getDiagVersion/>"), "<diagVersion", "the version answers");
    FreeLastExecuteXMLCommandResult();

    Uninitialize(NULL);
    Expect(!IsInitialized(), "no component after Uninitialize");
    return failures == 0 ? 0 : 1;
}
