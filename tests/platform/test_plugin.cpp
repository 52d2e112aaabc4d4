// Exported with C linkage so that NamedLibrary::resolve finds it by its plain name.
extern "C" int mv_test_answer()
{
    return 42;
}
