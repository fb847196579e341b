// Linked with every object of one library and nothing but what that library links itself: the
// build fails when a layer calls into one it does not link.
int main()
{
    return 0;
}
