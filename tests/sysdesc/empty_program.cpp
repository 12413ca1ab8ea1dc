// A program that only carries a version resource, for the version
// information lookups to read.
int main() {
    return 0;
}
