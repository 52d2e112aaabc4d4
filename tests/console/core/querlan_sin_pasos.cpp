// A library under the upgrade library's name that exports none of its steps.
extern "C" __attribute__((visibility("default"))) int QUERLAN_VERSION()
{
    return 1;
}
