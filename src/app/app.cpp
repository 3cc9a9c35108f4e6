// Placeholder until the app shell lands.
