// The precompiled test headers' own program: it only has to compile and link.
