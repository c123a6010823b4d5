// Quotelark: share prices in the system tray.
int main() { return 0; }
