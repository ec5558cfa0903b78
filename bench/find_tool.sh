# Sourced by the bench scripts: prints the rivuva-shred of the first build
# tree that has one (build, then build-*), or says how to name one and
# exits 2. Needs $repo, the checkout's root.
find_tool() {
    for candidate in "$repo/build/src/cli/shred/rivuva-shred" "$repo"/build-*/src/cli/shred/rivuva-shred; do
        if [[ -x $candidate ]]; then
            echo "$candidate"
            return
        fi
    done
    echo "rivuva-shred not found; build it or pass its path" >&2
    exit 2
}
