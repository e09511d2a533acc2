// An empty source: the target that holds the tests' precompiled header needs one to compile.
