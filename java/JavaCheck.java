// Prints the properties the launcher reads from a Java runtime, one key=value per line.
public final class JavaCheck {
    private static final String[] KEYS = {"os.arch", "java.version", "java.vendor"};

    public static void main(String[] args) {
        for (String key : KEYS) {
            String value = System.getProperty(key);
            if (value != null)
                System.out.println(key + "=" + value);
        }
        System.out.flush();
        System.exit(System.out.checkError() ? 1 : 0);
    }
}
